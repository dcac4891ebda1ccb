// Loopback benchmark of orvenna-server, each figure beside a reference measured in
// the same run:
//  (a) requests per second of the kitchen's active-orders read (with its embeddings)
//      on a realistic restaurant, beside nginx serving the same JSON body as a file;
//  (b) realtime latency from a write to the subscriber's message, p50/p95 over
//      1,000 writes, beside the HTTP round trip of the same server.
//  (c) create-order throughput, beside the raw rate of committed SQLite transactions
//      of the same durability on the same disk.
//  (d) a 40,000-element in-list (refused) and an in-list of the longest accepted
//      length, median time each, beside an ordinary one-row read.
//  (e) the server's resident memory after it refused a 200 MB body (declared, and
//      sent in endless chunks), beside its resident memory at rest just before.
// Usage: node bench/server/server_bench.mjs   (ORVENNA_SERVER_BINARY = a release build,
//        ORVENNA_COMMIT_RATE_BINARY = the release build of orvenna_bench_commit_rate)
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, chmodSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createServer, connect } from 'node:net';
import { randomUUID } from 'node:crypto';
import { startServer } from '../../tests/conformance/support/server.mjs';
import { signedInClient } from '../../tests/conformance/support/restaurant.mjs';

const WRITES = Number(process.env.BENCH_WRITES ?? 1000);
const ORDERS = Number(process.env.BENCH_ORDERS ?? 1000);
const DURATION = process.env.BENCH_DURATION ?? '10s';

const freePort = () => new Promise((resolve) => {
  const probe = createServer().listen(0, '127.0.0.1', () => { const { port } = probe.address(); probe.close(() => resolve(port)); });
});
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
const q = (text) => `'${text}'`;

function seed(server, ownerId) {
  const r = randomUUID();
  const sql = [`INSERT INTO restaurants (id, name, join_code) VALUES (${q(r)}, 'Trattoria Bench', 'RIST-BNCH-0001');`,
    `INSERT INTO restaurant_members (restaurant_id, user_id, role) VALUES (${q(r)}, ${q(ownerId)}, 'owner');`];
  const tables = Array.from({ length: 30 }, () => randomUUID());
  tables.forEach((t, i) => sql.push(`INSERT INTO tables (id, restaurant_id, table_number, capacity) VALUES (${q(t)}, ${q(r)}, ${i + 1}, 4);`));
  const categories = Array.from({ length: 10 }, () => randomUUID());
  categories.forEach((c, i) => sql.push(`INSERT INTO categories (id, restaurant_id, name, sort_order) VALUES (${q(c)}, ${q(r)}, 'Categoria ${i}', ${i});`));
  const dishes = Array.from({ length: 200 }, () => randomUUID());
  dishes.forEach((d, i) => sql.push(`INSERT INTO menu_items (id, restaurant_id, category_id, name, description, price) VALUES (${q(d)}, ${q(r)}, ${q(categories[i % 10])}, 'Piatto ${i}', 'Descrizione del piatto ${i}', ${8 + (i % 15)});`));
  // Two allergens a dish, as the kitchen's read brings them with every line.
  const allergenCodes = ['glutine', 'uova', 'latte', 'pesce', 'frutta_a_guscio', 'sedano'];
  dishes.forEach((d, i) => [0, 1].forEach((k) => sql.push(`INSERT INTO menu_item_allergens (menu_item_id, allergen_id) SELECT ${q(d)}, id FROM allergens WHERE code = ${q(allergenCodes[(i + k) % allergenCodes.length])};`)));
  let departure = null;
  for (let o = 0; o < 50; ++o) {
    const order = randomUUID();
    sql.push(`INSERT INTO orders (id, restaurant_id, table_id, order_number, status, covers, notes) VALUES (${q(order)}, ${q(r)}, ${q(tables[o % 30])}, ${o + 1}, 'SUBMITTED', 3, 'Nota ${o}');`);
    for (let i = 0; i < 3; ++i) {
      const item = randomUUID();
      sql.push(`INSERT INTO order_items (id, order_id, restaurant_id, menu_item_id, item_name_snapshot, unit_price_snapshot, quantity) VALUES (${q(item)}, ${q(order)}, ${q(r)}, ${q(dishes[(o * 3 + i) % 200])}, 'Piatto ${(o * 3 + i) % 200}', 10, ${1 + i});`);
      sql.push(`INSERT INTO order_item_modifications (order_item_id, restaurant_id, type, value) VALUES (${q(item)}, ${q(r)}, 'REMOVE', 'cipolla');`);
    }
    if (o === 0) {
      departure = randomUUID();
      sql.push(`INSERT INTO kitchen_departures (id, restaurant_id, order_id, table_id) VALUES (${q(departure)}, ${q(r)}, ${q(order)}, ${q(tables[0])});`);
    }
  }
  server.sql(`BEGIN;\n${sql.join('\n')}\nCOMMIT;`);
  return { restaurant: r, departure };
}

// Offers `total` bytes of body after `head` as fast as the server takes them; what the
// server answered and how much it took before it closed.
function offerBody(port, head, piece, total) {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    let received = '';
    let sent = 0;
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      socket.destroy();
      resolve({ status: Number(received.slice(9, 12)) || 0, sent });
    };
    const pump = () => {
      while (!done && sent < total) {
        sent += piece.length;
        if (!socket.write(piece)) { socket.once('drain', pump); return; }
      }
    };
    socket.on('data', (data) => { received += data.toString('latin1'); });
    socket.on('close', finish);
    socket.on('error', finish);
    socket.on('connect', () => { socket.write(head); pump(); });
  });
}

const residentBytes = (pid) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+) kB/)[1]) * 1024;

function wrk(url, headers) {
  const args = ['-t2', '-c16', `-d${DURATION}`, '--latency'];
  for (const [k, v] of Object.entries(headers)) args.push('-H', `${k}: ${v}`);
  const out = execFileSync('wrk', [...args, url], { encoding: 'utf8' });
  const rps = Number(out.match(/Requests\/sec:\s+([\d.]+)/)[1]);
  const non2xx = out.match(/Non-2xx or 3xx responses: (\d+)/);
  if (non2xx) throw new Error(`${url}: ${non2xx[1]} failed responses`);
  return rps;
}

async function startNginx(body) {
  const dir = mkdtempSync(join(tmpdir(), 'orvenna-bench-nginx-'));
  chmodSync(dir, 0o755);
  writeFileSync(join(dir, 'orders.json'), body);
  const port = await freePort();
  writeFileSync(join(dir, 'nginx.conf'), `daemon off; master_process off; worker_processes 1; error_log ${dir}/error.log; pid ${dir}/nginx.pid;
events { worker_connections 1024; }
http { access_log off; default_type application/json;
  client_body_temp_path ${dir}; proxy_temp_path ${dir}; fastcgi_temp_path ${dir}; uwsgi_temp_path ${dir}; scgi_temp_path ${dir};
  server { listen 127.0.0.1:${port}; root ${dir}; location / { } } }`);
  const child = spawn('nginx', ['-c', join(dir, 'nginx.conf'), '-p', dir], { stdio: 'ignore' });
  for (let i = 0; i < 50; ++i) {
    try { if ((await fetch(`http://127.0.0.1:${port}/orders.json`)).ok) break; } catch { await new Promise((r) => setTimeout(r, 100)); }
  }
  return { url: `http://127.0.0.1:${port}/orders.json`, stop: () => { child.kill(); rmSync(dir, { recursive: true, force: true }); } };
}

const server = await startServer(['--email-confirmation', 'off']);
try {
  const owner = await signedInClient(server);
  const ids = seed(server, owner.user.id);
  const headers = { apikey: server.key, Authorization: `Bearer ${owner.session.access_token}` };
  const active = 'SUBMITTED,ACCEPTED,IN_PREPARATION,PARTIALLY_READY,READY,OUT_FOR_DELIVERY';
  // The kitchen board's own read: lines with their dish's allergens, and the departures.
  const ordersUrl = `${server.url}/rest/v1/orders?select=*,tables(table_number),order_items(*,order_item_modifications(*),menu_items(menu_item_allergens(allergens(code,name)))),kitchen_departures(created_at,delivered_at)`
    + `&restaurant_id=eq.${ids.restaurant}&status=in.(${active})&order=created_at.asc`;
  const body = await (await fetch(ordersUrl, { headers })).text();
  if (JSON.parse(body).length !== 50) throw new Error('the active-orders read did not return the 50 seeded orders');

  const nginx = await startNginx(body);
  let serverRps; let nginxRps;
  try {
    nginxRps = wrk(nginx.url, {});
    serverRps = wrk(ordersUrl, headers);
  } finally { nginx.stop(); }
  console.log(`active-orders read (${body.length} bytes): orvenna-server ${serverRps.toFixed(0)} req/s, nginx static ${nginxRps.toFixed(0)} req/s`);
  console.log(`active-orders read / nginx static: ${(serverRps / nginxRps).toFixed(3)}x throughput`);

  // (b) realtime latency
  const supabase = owner.supabase;
  let waiting = null;
  await new Promise((resolve, reject) => {
    supabase.channel(`departures:${ids.restaurant}`)
      .on('postgres_changes', { event: 'UPDATE', schema: 'public', table: 'kitchen_departures', filter: `restaurant_id=eq.${ids.restaurant}` },
        () => { if (waiting) { const done = waiting; waiting = null; done(performance.now()); } })
      .subscribe((status) => { if (status === 'SUBSCRIBED') resolve(); if (status === 'CHANNEL_ERROR') reject(new Error(status)); });
  });
  const patchUrl = `${server.url}/rest/v1/kitchen_departures?id=eq.${ids.departure}`;
  const latencies = [];
  const roundTrips = [];
  for (let i = 0; i < WRITES; ++i) {
    const arrived = new Promise((resolve) => { waiting = resolve; });
    const start = performance.now();
    const reply = await fetch(patchUrl, { method: 'PATCH', headers: { ...headers, 'Content-Type': 'application/json', Prefer: 'return=minimal' }, body: JSON.stringify({ problem_note: `nota ${i}` }) });
    if (!reply.ok) throw new Error(`write ${i} failed: ${reply.status}`);
    latencies.push((await arrived) - start);

    const rtStart = performance.now();
    await (await fetch(`${server.url}/rest/v1/tables?select=id&limit=1`, { headers })).text();
    roundTrips.push(performance.now() - rtStart);
  }
  latencies.sort((a, b) => a - b);
  roundTrips.sort((a, b) => a - b);
  const [l50, l95, r50, r95] = [percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(roundTrips, 0.5), percentile(roundTrips, 0.95)];
  console.log(`realtime write->message over ${WRITES} writes: p50 ${l50.toFixed(2)} ms, p95 ${l95.toFixed(2)} ms; HTTP round trip p50 ${r50.toFixed(2)} ms, p95 ${r95.toFixed(2)} ms`);
  console.log(`realtime latency / HTTP round trip: p50 ${(l50 / r50).toFixed(2)}x, p95 ${(l95 / r95).toFixed(2)}x`);
  await supabase.removeAllChannels();

  // (c) create-order throughput: 8 clients in parallel, each sending its share of orders.
  const menu = JSON.parse(await (await fetch(`${server.url}/rest/v1/menu_items?select=id&restaurant_id=eq.${ids.restaurant}&limit=5`, { headers })).text());
  const tables = JSON.parse(await (await fetch(`${server.url}/rest/v1/tables?select=id&restaurant_id=eq.${ids.restaurant}`, { headers })).text());
  const orderUrl = `${server.url}/functions/v1/create-order`;
  let sent = 0;
  const client = async () => {
    while (sent < ORDERS) {
      const n = sent++;
      const reply = await fetch(orderUrl, { method: 'POST', headers: { ...headers, 'Content-Type': 'application/json' }, body: JSON.stringify({
        restaurant_id: ids.restaurant, table_id: tables[n % tables.length].id, covers: 2, notes: '',
        items: menu.slice(0, 3).map((d) => ({ menu_item_id: d.id, quantity: 1, modifications: [] })),
        idempotency_key: randomUUID() }) });
      if (reply.status !== 201) throw new Error(`create-order failed: ${reply.status} ${await reply.text()}`);
    }
  };
  const ordersStart = performance.now();
  await Promise.all(Array.from({ length: 8 }, client));
  const ordersPerSecond = ORDERS / ((performance.now() - ordersStart) / 1000);
  const commitOut = execFileSync(process.env.ORVENNA_COMMIT_RATE_BINARY, [server.dataDir, '2000'], { encoding: 'utf8' });
  const commitsPerSecond = Number(commitOut.match(/commits\/s: ([\d.]+)/)[1]);
  console.log(`create-order: ${ordersPerSecond.toFixed(1)} orders/s (3 dishes each); raw SQLite commits on the same disk: ${commitsPerSecond.toFixed(1)}/s`);
  console.log(`create-order / raw commit rate: ${(ordersPerSecond / commitsPerSecond).toFixed(3)}x`);

  // (d) long in-lists
  const medianMs = async (url, runs = 50) => {
    const times = [];
    let status = 0;
    for (let i = 0; i < runs; ++i) {
      const start = performance.now();
      const reply = await fetch(url, { headers });
      await reply.text();
      times.push(performance.now() - start);
      status = reply.status;
    }
    times.sort((a, b) => a - b);
    return { ms: percentile(times, 0.5), status };
  };
  const zeros = (n) => `(${Array(n).fill('0').join(',')})`;
  const numbers = (n) => `(${Array.from({ length: n }, (_, i) => i + 1).join(',')})`;
  const ordinary = await medianMs(`${server.url}/rest/v1/tables?select=id&limit=1`);
  const accepted = await medianMs(`${server.url}/rest/v1/tables?select=id&table_number=in.${numbers(1000)}`);
  const hostile = await medianMs(`${server.url}/rest/v1/orders?select=id&status=in.${zeros(40000)}`);
  console.log(`in-lists, median: 40,000 elements ${hostile.ms.toFixed(2)} ms (HTTP ${hostile.status}), 1,000 elements ${accepted.ms.toFixed(2)} ms (HTTP ${accepted.status}), one-row read ${ordinary.ms.toFixed(2)} ms`);
  console.log(`in-list / one-row read: 40,000 elements ${(hostile.ms / ordinary.ms).toFixed(2)}x, 1,000 elements ${(accepted.ms / ordinary.ms).toFixed(2)}x`);
  // (e) memory after a refused large body
  const offered = 200 * 1024 * 1024;
  const data = Buffer.alloc(1024 * 1024, 'x');
  const port = Number(new URL(server.url).port);
  const post = (framing) => `POST /rest/v1/orders HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: ${server.key}\r\n${framing}\r\n\r\n`;
  for (const [name, head, piece] of [
    ['declared', post(`Content-Length: ${offered}`), data],
    ['endless chunks', post('Transfer-Encoding: chunked'), Buffer.concat([Buffer.from(`${data.length.toString(16)}\r\n`), data, Buffer.from('\r\n')])],
  ]) {
    const atRest = residentBytes(server.pid);
    const { status, sent } = await offerBody(port, head, piece, offered);
    const after = residentBytes(server.pid);
    const mb = (bytes) => (bytes / 1024 / 1024).toFixed(1);
    console.log(`200 MB body, ${name}: answered ${status} after taking ${mb(sent)} MB; server RSS ${mb(atRest)} MB at rest, ${mb(after)} MB after`);
    console.log(`RSS after the refused body (${name}) / at rest: ${(after / atRest).toFixed(3)}x`);
  }
} finally {
  await server.stop();
}
