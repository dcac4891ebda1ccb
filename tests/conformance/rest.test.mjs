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

test('a key named twice keeps its first place and its last meaning, embeds included', async () => {
  const { data, error } = await owner.supabase.from('orders')
    .select('x:covers, order_items(quantity), x:tables(table_number), order_items:status')
    .eq('id', owner.ids.order);
  assert.equal(error, null);
  assert.deepEqual(Object.keys(data[0]), ['x', 'order_items']);
  assert.deepEqual(data[0], { x: { table_number: 1 }, order_items: 'SUBMITTED' });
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

const tableNumbers = ({ data }) => data.map((row) => row.table_number).sort();

test('or, and, nested groups and negation pick the rows they describe', async () => {
  const cases = [
    ['or', (q) => q.or('table_number.eq.1,capacity.gt.5'), [1, 2]],
    ['nested and', (q) => q.or('table_number.eq.2,and(capacity.eq.6,table_number.lt.2)'), [2]],
    ['nested not.and', (q) => q.or('table_number.eq.2,not.and(capacity.eq.6,table_number.lt.2)'), [1, 2]],
    ['negated member', (q) => q.or('table_number.not.eq.1,capacity.lt.0'), [2]],
    ['in list inside', (q) => q.or('table_number.in.(1,3),capacity.is.null'), [1]],
  ];
  for (const [name, narrow, expected] of cases) {
    const reply = await narrow(owner.supabase.from('tables').select('table_number'));
    assert.equal(reply.error, null, name);
    assert.deepEqual(tableNumbers(reply), expected, name);
  }
  const top = owner.supabase.from('tables').select('table_number');
  top.url.searchParams.append('and', '(capacity.gt.3,table_number.gt.1)');
  assert.deepEqual(tableNumbers(await top), [2]);
  const negated = owner.supabase.from('tables').select('table_number');
  negated.url.searchParams.append('not.or', '(table_number.eq.1,capacity.gt.100)');
  assert.deepEqual(tableNumbers(await negated), [2]);
});

test('a quoted value may hold commas, parentheses and quotes', async () => {
  const name = 'Primi, secondi (misti)';
  const created = await owner.supabase.from('categories').insert({ restaurant_id: owner.ids.restaurant, name, sort_order: 2 });
  assert.equal(created.error, null);
  const { data, error } = await owner.supabase.from('categories').select('name')
    .or(`name.eq."${name}",name.eq."O'Hara \\"x\\""`);
  assert.equal(error, null);
  assert.deepEqual(data, [{ name }]);
});

test('a group on an embedded list filters that list', async () => {
  const kept = await owner.supabase.from('orders').select('id, order_items(quantity)')
    .or('quantity.eq.2,quantity.gt.5', { referencedTable: 'order_items' });
  assert.equal(kept.error, null);
  assert.deepEqual(kept.data[0].order_items, [{ quantity: 2 }]);
  const dropped = await owner.supabase.from('orders').select('id, order_items(quantity)')
    .or('quantity.eq.3,quantity.gt.5', { referencedTable: 'order_items' });
  assert.deepEqual(dropped.data[0].order_items, []);
});

test('an or never reaches past the restaurant the caller belongs to', async () => {
  const { data, error } = await owner.supabase.from('tables').select('restaurant_id')
    .or(`restaurant_id.eq.${stranger.ids.restaurant},table_number.gte.1`);
  assert.equal(error, null);
  assert.equal(data.length, 2);
  assert.ok(data.every((row) => row.restaurant_id === owner.ids.restaurant));
  const write = await owner.supabase.from('tables').update({ capacity: 1 })
    .or(`id.eq.${stranger.ids.table},id.eq.${stranger.ids.table2}`).select();
  assert.deepEqual(write.data, []);
});

test('malformed groups and unknown columns are refused', async () => {
  const cases = [
    ['table_number.zz.1', 'PGRST100'],
    ['table_number.eq.1,and(capacity.eq.4', 'PGRST100'],
    ['table_number', 'PGRST100'],
    ['no_such_column.eq.1', '42703'],
  ];
  for (const [filter, code] of cases) {
    const { error } = await owner.supabase.from('tables').select('id').or(filter);
    assert.equal(error?.code, code, filter);
  }
});

test('upsert merges into the row with the same key or unique columns and inserts the others', async () => {
  const { restaurant, table, table2 } = owner.ids;
  const byKey = await owner.supabase.from('tables')
    .upsert({ id: table, restaurant_id: restaurant, table_number: 1, capacity: 8 }).select().single();
  assert.equal(byKey.error, null);
  assert.equal(byKey.data.capacity, 8);

  const byColumns = await owner.supabase.from('tables')
    .upsert({ restaurant_id: restaurant, table_number: 2, capacity: 10 }, { onConflict: 'restaurant_id,table_number' })
    .select().single();
  assert.equal(byColumns.error, null);
  assert.equal(byColumns.data.id, table2);
  assert.equal(byColumns.data.capacity, 10);

  const mixed = await owner.supabase.from('tables').upsert([
    { id: table, restaurant_id: restaurant, table_number: 1, capacity: 3 },
    { restaurant_id: restaurant, table_number: 30, capacity: 2 },
  ]).select('table_number, capacity');
  assert.equal(mixed.error, null);
  assert.deepEqual(mixed.data, [{ table_number: 1, capacity: 3 }, { table_number: 30, capacity: 2 }]);

  const ignored = await owner.supabase.from('tables')
    .upsert({ id: table, restaurant_id: restaurant, table_number: 1, capacity: 1 }, { ignoreDuplicates: true }).select();
  assert.equal(ignored.error, null);
  assert.deepEqual(ignored.data, []);
  const stored = await owner.supabase.from('tables').select('capacity').eq('id', table).single();
  assert.equal(stored.data.capacity, 3);
});

test('upsert cannot overwrite another restaurant\'s row', async () => {
  const { restaurant, table } = owner.ids;
  const cases = [
    ['by key', { id: table, restaurant_id: stranger.ids.restaurant, table_number: 7, capacity: 1 }, {}],
    ['by unique columns', { restaurant_id: restaurant, table_number: 1, capacity: 1 }, { onConflict: 'restaurant_id,table_number' }],
  ];
  for (const [name, row, options] of cases) {
    const { error } = await stranger.supabase.from('tables').upsert(row, options);
    assert.equal(error?.code, '42501', name);
  }
  const stored = await owner.supabase.from('tables').select('table_number, capacity').eq('id', table).single();
  assert.deepEqual(stored.data, { table_number: 1, capacity: 3 });
});

test('upsert on an unknown column is refused', async () => {
  const { error } = await owner.supabase.from('tables')
    .upsert({ restaurant_id: owner.ids.restaurant, table_number: 1 }, { onConflict: 'no_such_column' });
  assert.equal(error?.code, '42703');
});
