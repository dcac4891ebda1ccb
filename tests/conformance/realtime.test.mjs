import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from './support/server.mjs';
import { seedRestaurant } from './support/restaurant.mjs';

let server;
before(async () => { server = await startServer(['--email-confirmation', 'off']); });
after(async () => { await server?.stop(); });

function subscribe(supabase, name, restaurantId, onChange, table = 'kitchen_departures') {
  return new Promise((resolve, reject) => {
    const channel = supabase.channel(name)
      .on('postgres_changes', { event: '*', schema: 'public', table, filter: `restaurant_id=eq.${restaurantId}` }, onChange)
      .subscribe((status, error) => {
        if (status === 'SUBSCRIBED') resolve(channel);
        if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT') reject(error ?? new Error(status));
      });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('a member receives the change of a departure; another restaurant does not', async () => {
  const owner = await seedRestaurant(server);
  const stranger = await seedRestaurant(server);
  const received = [];
  const spied = [];
  const channel = await subscribe(owner.supabase, `departures:${owner.ids.restaurant}`, owner.ids.restaurant, (p) => received.push(p));
  const spy = await subscribe(stranger.supabase, `departures:${owner.ids.restaurant}`, owner.ids.restaurant, (p) => spied.push(p));

  const { error } = await owner.supabase.from('kitchen_departures').update({ problem_note: 'Piatto freddo' }).eq('id', owner.ids.departure);
  assert.equal(error, null);

  for (let i = 0; i < 50 && received.length === 0; ++i) await sleep(100);
  assert.equal(received.length, 1);
  assert.equal(received[0].eventType, 'UPDATE');
  assert.equal(received[0].new.problem_note, 'Piatto freddo');
  assert.equal(received[0].table, 'kitchen_departures');

  await sleep(300);
  assert.equal(spied.length, 0, 'a member of another restaurant must not see the change');

  await owner.supabase.removeChannel(channel);
  await stranger.supabase.removeChannel(spy);
});

test('inserts and deletes reach members; a deletion carries only the key', async () => {
  const owner = await seedRestaurant(server);
  const stranger = await seedRestaurant(server);
  const received = [];
  const spied = [];
  const channel = await subscribe(owner.supabase, `tables:${owner.ids.restaurant}`, owner.ids.restaurant, (p) => received.push(p), 'tables');
  const spy = await subscribe(stranger.supabase, `tables:${owner.ids.restaurant}`, owner.ids.restaurant, (p) => spied.push(p), 'tables');

  const created = await owner.supabase.from('tables').insert({ restaurant_id: owner.ids.restaurant, table_number: 30 }).select().single();
  assert.equal(created.error, null);
  assert.equal((await owner.supabase.from('tables').delete().eq('id', created.data.id)).error, null);

  for (let i = 0; i < 50 && received.length < 2; ++i) await sleep(100);
  assert.deepEqual(received.map((p) => p.eventType), ['INSERT', 'DELETE']);
  assert.equal(received[0].new.table_number, 30);
  assert.deepEqual(received[1].old, { id: created.data.id });
  await sleep(300);
  assert.equal(spied.length, 0);

  await owner.supabase.removeChannel(channel);
  await stranger.supabase.removeChannel(spy);
});
