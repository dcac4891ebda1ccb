import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { startServer } from './support/server.mjs';
import { registerRestaurant } from './support/restaurant.mjs';

let server;
before(async () => { server = await startServer(['--email-confirmation', 'off']); });
after(async () => { await server?.stop(); });

// A restaurant registered through its function, with a table and three dishes.
async function openRestaurant(name) {
  const { supabase, restaurantId } = await registerRestaurant(server, name);
  const table = await supabase.from('tables').insert({ restaurant_id: restaurantId, table_number: 1, capacity: 4 }).select().single();
  const category = await supabase.from('categories').insert({ restaurant_id: restaurantId, name: 'Primi', sort_order: 1 }).select().single();
  const dishes = await supabase.from('menu_items').insert(['Carbonara', 'Amatriciana', 'Gricia'].map((dish) => ({
    restaurant_id: restaurantId, category_id: category.data.id, name: dish, price: 11,
  }))).select();
  assert.equal(dishes.error, null);
  return { supabase, restaurantId, tableId: table.data.id, dishIds: dishes.data.map((d) => d.id) };
}

// Orders of three dishes, one after another, each then cancelled (the order and its
// dishes in one transaction); each must be readable at once by the client that
// created it.
async function takeOrders(restaurant, count) {
  const { supabase } = restaurant;
  for (let i = 0; i < count; ++i) {
    const created = await supabase.functions.invoke('create-order', {
      body: {
        restaurant_id: restaurant.restaurantId, table_id: restaurant.tableId, covers: 2, notes: `ordine ${i}`,
        items: restaurant.dishIds.map((id) => ({ menu_item_id: id, quantity: 1, modifications: [] })),
        idempotency_key: randomUUID(),
      },
    });
    assert.equal(created.error, null);
    const readBack = await supabase.from('orders').select('id, order_items(id)').eq('id', created.data.order_id);
    assert.equal(readBack.error, null);
    assert.equal(readBack.data.length, 1, 'an order just created is missing from its creator\'s next read');
    assert.equal(readBack.data[0].order_items.length, 3);
    const cancelled = await supabase.functions.invoke('cancel-order', {
      body: { restaurant_id: restaurant.restaurantId, order_id: created.data.order_id },
    });
    assert.equal(cancelled.error, null);
  }
}

test('reads beside writes each see one committed state, and only the caller\'s restaurant', async () => {
  const home = await openRestaurant('Da Mario');
  const neighbour = await openRestaurant('Da Gino');
  let writing = true;
  let reads = 0;

  const readWhileWriting = async () => {
    while (writing) {
      const { data, error, count } = await home.supabase.from('orders')
        .select('id, restaurant_id, order_number, status, order_items(order_id, restaurant_id, status)', { count: 'exact' })
        .order('order_number');
      assert.equal(error, null);
      // The count and the rows come from separate statements.
      assert.equal(count, data.length, 'the count and the rows were read from different states');
      data.forEach((order, index) => {
        assert.equal(order.restaurant_id, home.restaurantId);
        assert.equal(order.order_number, index + 1, 'order numbers seen with a gap');
        assert.equal(order.order_items.length, 3, 'an order seen without all of its dishes');
        const itemStatus = order.status === 'CANCELLED' ? 'CANCELLED' : 'PENDING';
        for (const item of order.order_items) {
          assert.equal(item.status, itemStatus, 'an order and its dishes were read from different states');
          assert.equal(item.order_id, order.id);
          assert.equal(item.restaurant_id, home.restaurantId);
        }
      });
      ++reads;
    }
  };

  const writers = Promise.all([takeOrders(home, 60), takeOrders(neighbour, 60)]).finally(() => { writing = false; });
  await Promise.all([writers, ...Array.from({ length: 4 }, readWhileWriting)]);

  assert.ok(reads >= 20, `only ${reads} reads ran beside the writes`);
  const final = await home.supabase.from('orders').select('id', { count: 'exact', head: true });
  assert.equal(final.count, 60);
});
