// A signed-in user who owns (or works in) a seeded restaurant with tables, a
// category, dishes and one order with a departure; rows the data API itself
// never creates are seeded with plain SQL.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { uniqueEmail } from './server.mjs';

const quote = (text) => `'${String(text).replaceAll("'", "''")}'`;

export async function signedInClient(server) {
  const supabase = server.client();
  const email = uniqueEmail();
  const { data, error } = await supabase.auth.signUp({ email, password: 'Password123!' });
  if (error) throw error;
  return { supabase, user: data.user, session: data.session };
}

// Registers a restaurant through its function and signs its owner in.
export async function registerRestaurant(server, name) {
  const supabase = server.client();
  const email = uniqueEmail('owner');
  const registered = await supabase.functions.invoke('register-restaurant', {
    body: { restaurant_name: name, owner_name: 'Titolare', email, password: 'Password123!' },
  });
  assert.equal(registered.error, null);
  assert.equal(registered.data.requires_email_verification, false);
  const signIn = await supabase.auth.signInWithPassword({ email, password: 'Password123!' });
  assert.equal(signIn.error, null);
  return { supabase, restaurantId: registered.data.restaurant_id };
}

export async function seedRestaurant(server, { role = 'owner', permissions = [] } = {}) {
  const member = await signedInClient(server);
  const ids = {
    restaurant: randomUUID(), category: randomUUID(), table: randomUUID(), table2: randomUUID(),
    dish: randomUUID(), dish2: randomUUID(), order: randomUUID(), item: randomUUID(), departure: randomUUID(),
  };
  const code = `RIST-${randomUUID().slice(0, 4).toUpperCase()}-${randomUUID().slice(0, 4).toUpperCase()}`;
  server.sql([
    `INSERT INTO restaurants (id, name, join_code) VALUES (${quote(ids.restaurant)}, 'Da Mario', ${quote(code)});`,
    `INSERT INTO restaurant_members (restaurant_id, user_id, role, permissions) VALUES (${quote(ids.restaurant)}, ${quote(member.user.id)}, ${quote(role)}, ${quote(JSON.stringify(permissions))});`,
    `INSERT INTO tables (id, restaurant_id, table_number, capacity) VALUES (${quote(ids.table)}, ${quote(ids.restaurant)}, 1, 4), (${quote(ids.table2)}, ${quote(ids.restaurant)}, 2, 6);`,
    `INSERT INTO categories (id, restaurant_id, name, sort_order) VALUES (${quote(ids.category)}, ${quote(ids.restaurant)}, 'Primi', 1);`,
    `INSERT INTO menu_items (id, restaurant_id, category_id, name, price) VALUES (${quote(ids.dish)}, ${quote(ids.restaurant)}, ${quote(ids.category)}, 'Carbonara', 12.5), (${quote(ids.dish2)}, ${quote(ids.restaurant)}, ${quote(ids.category)}, 'Amatriciana', 11);`,
    `INSERT INTO orders (id, restaurant_id, table_id, order_number, status, covers) VALUES (${quote(ids.order)}, ${quote(ids.restaurant)}, ${quote(ids.table)}, 1, 'SUBMITTED', 2);`,
    `INSERT INTO order_items (id, order_id, restaurant_id, menu_item_id, item_name_snapshot, unit_price_snapshot, quantity) VALUES (${quote(ids.item)}, ${quote(ids.order)}, ${quote(ids.restaurant)}, ${quote(ids.dish)}, 'Carbonara', 12.5, 2);`,
    `INSERT INTO kitchen_departures (id, restaurant_id, order_id, table_id) VALUES (${quote(ids.departure)}, ${quote(ids.restaurant)}, ${quote(ids.order)}, ${quote(ids.table)});`,
  ].join('\n'));
  return { ...member, ids };
}
