import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from './support/server.mjs';
import { registerRestaurant } from './support/restaurant.mjs';

let server;
before(async () => { server = await startServer(['--email-confirmation', 'off']); });
after(async () => { await server?.stop(); });

test('a full service: menu, order, kitchen, pass and table, and a neighbour who sees none of it', async () => {
  const owner = await registerRestaurant(server, 'Da Mario');
  const neighbour = await registerRestaurant(server, 'Da Gino');
  const db = owner.supabase;
  const rid = owner.restaurantId;

  const table = await db.from('tables').insert({ restaurant_id: rid, table_number: 5, capacity: 4 }).select().single();
  assert.equal(table.error, null);
  const category = await db.from('categories').insert({ restaurant_id: rid, name: 'Primi', sort_order: 1 }).select().single();
  const dish = await db.from('menu_items').insert({
    restaurant_id: rid, category_id: category.data.id, name: 'Carbonara', description: '', price: 12.0,
    available: true, active: true, preparation_time: null,
  }).select().single();
  assert.equal(dish.error, null);
  const allergens = await db.from('allergens').select('id, code').in('code', ['uova', 'latte']);
  assert.equal(allergens.data.length, 2);
  const links = await db.from('menu_item_allergens').insert(allergens.data.map((a) => ({ menu_item_id: dish.data.id, allergen_id: a.id })));
  assert.equal(links.error, null);

  const order = await db.functions.invoke('create-order', {
    body: {
      restaurant_id: rid, table_id: table.data.id, covers: 2, notes: '',
      items: [{ menu_item_id: dish.data.id, quantity: 2, modifications: [{ type: 'REMOVE', value: 'pepe', price_modifier: 0, quantity_affected: 1 }] }],
      idempotency_key: crypto.randomUUID(),
    },
  });
  assert.equal(order.error, null);
  assert.equal(order.data.order_number, 1);

  const command = await db.functions.invoke('process-kitchen-command', { body: { restaurant_id: rid, transcription: 'Tavolo 5 in uscita' } });
  assert.equal(command.error, null);
  assert.deepEqual(command.data, { executed: true, message: 'Confermato, tavolo 5 in uscita.' });

  const departures = await db.from('kitchen_departures').select('*, tables(table_number)').eq('restaurant_id', rid).is('delivered_at', null);
  assert.equal(departures.data.length, 1);
  assert.equal(departures.data[0].tables.table_number, 5);
  const departureId = departures.data[0].id;
  assert.equal((await db.functions.invoke('acknowledge-outgoing', { body: { restaurant_id: rid, departure_id: departureId } })).error, null);
  assert.equal((await db.functions.invoke('mark-delivered', { body: { restaurant_id: rid, departure_id: departureId } })).error, null);
  const delivered = await db.from('orders').select('status').eq('id', order.data.order_id).single();
  assert.equal(delivered.data.status, 'DELIVERED');

  // The neighbour: no rows, no writes, no function calls on this restaurant.
  const other = neighbour.supabase;
  for (const name of ['tables', 'menu_items', 'orders', 'kitchen_departures', 'order_items']) {
    const seen = await other.from(name).select('id').eq('restaurant_id', rid);
    assert.deepEqual(seen.data, [], name);
  }
  const sneakyUpdate = await other.from('menu_items').update({ price: 1 }).eq('id', dish.data.id).select();
  assert.deepEqual(sneakyUpdate.data ?? [], []);
  const sneakyOrder = await other.functions.invoke('create-order', {
    body: { restaurant_id: rid, table_id: table.data.id, covers: 1, notes: '', items: [{ menu_item_id: dish.data.id, quantity: 1, modifications: [] }], idempotency_key: crypto.randomUUID() },
  });
  assert.equal(sneakyOrder.error?.context?.status, 403);
  const sneakyCommand = await other.functions.invoke('process-kitchen-command', { body: { restaurant_id: rid, transcription: 'annulla ordine 1' } });
  assert.equal(sneakyCommand.error?.context?.status, 403);
  const price = await db.from('menu_items').select('price').eq('id', dish.data.id).single();
  assert.equal(price.data.price, 12);
});
