import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from './support/server.mjs';
import { seedRestaurant } from './support/restaurant.mjs';

let server;
let owner;
let stranger;
before(async () => {
  server = await startServer(['--email-confirmation', 'off']);
  owner = await seedRestaurant(server);
  stranger = await seedRestaurant(server);
});
after(async () => { await server?.stop(); });

test('the current membership with its restaurant embedded', async () => {
  const { data, error } = await owner.supabase.from('restaurant_members').select('*, restaurants(*)')
    .eq('user_id', owner.user.id).eq('status', 'active').order('created_at', { ascending: true }).limit(1).maybeSingle();
  assert.equal(error, null);
  assert.equal(data.role, 'owner');
  assert.equal(data.restaurants.id, owner.ids.restaurant);
  assert.equal(data.restaurants.name, 'Da Mario');
  assert.deepEqual(data.restaurants.settings, {});
});

test('the menu catalog with its embedded lists, in descending name order', async () => {
  const { data, error } = await owner.supabase.from('menu_items')
    .select('*, menu_item_ingredients(quantity_description, is_optional, ingredients(id, name, allergen_code)), menu_item_allergens(allergens(id, code, name)), menu_item_variants(*, variant_options(*))')
    .eq('restaurant_id', owner.ids.restaurant).order('name', { ascending: false, nullsFirst: false });
  assert.equal(error, null);
  assert.deepEqual(data.map((d) => d.name), ['Carbonara', 'Amatriciana']);
  assert.equal(data[0].price, 12.5);
  assert.equal(data[0].available, true);
  assert.deepEqual(data[0].menu_item_allergens, []);
});

test('active orders with table number, items and modifications', async () => {
  const { data, error } = await owner.supabase.from('orders')
    .select('*, tables(table_number), order_items(*, order_item_modifications(*))')
    .eq('restaurant_id', owner.ids.restaurant)
    .in('status', ['SUBMITTED', 'ACCEPTED', 'IN_PREPARATION', 'PARTIALLY_READY', 'READY', 'OUT_FOR_DELIVERY'])
    .order('created_at', { ascending: true });
  assert.equal(error, null);
  assert.equal(data.length, 1);
  assert.equal(data[0].tables.table_number, 1);
  assert.equal(data[0].order_items[0].quantity, 2);
  assert.deepEqual(data[0].order_items[0].order_item_modifications, []);
});

test('open departures of the last three hours', async () => {
  const since = new Date(Date.now() - 3 * 3600 * 1000).toISOString();
  const { data, error } = await owner.supabase.from('kitchen_departures')
    .select('*, tables(table_number), order_items(item_name_snapshot)')
    .eq('restaurant_id', owner.ids.restaurant).gte('created_at', since).is('delivered_at', null)
    .order('created_at', { ascending: true });
  assert.equal(error, null);
  assert.equal(data.length, 1);
  assert.equal(data[0].order_items, null);
});

test('insert, update and delete a table with the written rows returned', async () => {
  const created = await owner.supabase.from('tables')
    .insert({ restaurant_id: owner.ids.restaurant, table_number: 9, capacity: 3 }).select().single();
  assert.equal(created.error, null);
  assert.equal(created.status, 201);
  assert.equal(created.data.active, true);

  const updated = await owner.supabase.from('tables').update({ capacity: 5 }).eq('id', created.data.id).select();
  assert.equal(updated.error, null);
  assert.equal(updated.data[0].capacity, 5);

  const removed = await owner.supabase.from('tables').delete().eq('id', created.data.id);
  assert.equal(removed.error, null);
  assert.equal(removed.status, 204);
});

test('single() and maybeSingle() on zero and several rows', async () => {
  const none = await owner.supabase.from('tables').select('*').eq('table_number', 99).single();
  assert.equal(none.error?.code, 'PGRST116');
  const maybeNone = await owner.supabase.from('tables').select('*').eq('table_number', 99).maybeSingle();
  assert.equal(maybeNone.error, null);
  assert.equal(maybeNone.data, null);
  const several = await owner.supabase.from('tables').select('*').eq('restaurant_id', owner.ids.restaurant).single();
  assert.equal(several.error?.code, 'PGRST116');
});

test('ordering, ranges and descending numbers', async () => {
  const { data, error } = await owner.supabase.from('tables').select('table_number')
    .eq('restaurant_id', owner.ids.restaurant).order('table_number', { ascending: false, nullsFirst: false }).range(0, 0);
  assert.equal(error, null);
  assert.deepEqual(data, [{ table_number: 2 }]);
});

test('another restaurant sees none of these rows and cannot change them', async () => {
  for (const table of ['restaurants', 'tables', 'menu_items', 'orders', 'kitchen_departures', 'restaurant_members']) {
    const column = table === 'restaurants' ? 'id' : 'restaurant_id';
    const { data, error } = await stranger.supabase.from(table).select('*').eq(column, owner.ids.restaurant);
    assert.equal(error, null, table);
    assert.deepEqual(data, [], table);
  }
  const write = await stranger.supabase.from('tables').update({ capacity: 1 }).eq('id', owner.ids.table).select();
  assert.deepEqual(write.data ?? [], []);
  const mine = await owner.supabase.from('tables').select('capacity').eq('id', owner.ids.table).single();
  assert.equal(mine.data.capacity, 4);
});

test('unknown tables and columns give the platform errors', async () => {
  const table = await owner.supabase.from('no_such_table').select('*');
  assert.equal(table.error?.code, 'PGRST205');
  const column = await owner.supabase.from('tables').select('no_such_column');
  assert.equal(column.error?.code, '42703');
});
