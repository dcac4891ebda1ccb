// Starts a real orvenna-server for one test file: a free port on 127.0.0.1, a fresh
// data folder, and (with ORVENNA_TEST_POSTGRES) a fresh PostgreSQL database.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { randomUUID } from 'node:crypto';
import { createClient } from '@supabase/supabase-js';
import WebSocket from 'ws';

const binary = process.env.ORVENNA_SERVER_BINARY;

function freshPostgresDatabase() {
  const admin = process.env.ORVENNA_TEST_POSTGRES;
  if (!admin) return null;
  const name = `orvenna_${randomUUID().replaceAll('-', '')}`;
  execFileSync('psql', [admin, '-q', '-c', `CREATE DATABASE ${name}`]);
  const url = new URL(admin);
  url.pathname = `/${name}`;
  return url.toString();
}

// One server process; resolves once it listens, with its port.
async function spawnServer(args) {
  const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const port = await new Promise((resolve, reject) => {
    let stdout = '';
    const timer = setTimeout(() => reject(new Error(`server did not start: ${stderr}`)), 30000);
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const match = stdout.match(/orvenna-server listening on http:\/\/[^\s]+:(\d+)/);
      if (match) { clearTimeout(timer); resolve(Number(match[1])); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`server exited ${code}: ${stderr}`)); });
  });
  return { child, port };
}

async function stopProcess(child) {
  if (child.exitCode !== null) return;
  child.kill('SIGTERM');
  await new Promise((resolve) => child.once('exit', resolve));
}

// With ORVENNA_CONFORMANCE_HOSTED, the hosted recipe: a second process on the same
// PostgreSQL database with the same secrets, and nginx in front terminating TLS with
// the test certificate. nginx sends the HTTP services to the first process and the
// realtime WebSocket to the second, so every change written through one process must
// reach its subscribers through the other.
async function startHosted(first, dataDir, databaseUrl, key) {
  if (!databaseUrl) throw new Error('the hosted recipe runs on PostgreSQL (tests/postgres/with_postgres)');
  const secondDir = mkdtempSync(join(tmpdir(), 'orvenna-conformance-'));
  const second = await spawnServer(['--listen', '127.0.0.1:0', '--data-dir', secondDir, '--database', databaseUrl,
    '--jwt-secret-file', join(dataDir, 'jwt_secret'), '--publishable-key', key, ...first.extraArgs]);
  const tls = join(dirname(fileURLToPath(import.meta.url)), '../../integration/support/tls');
  const nginxDir = mkdtempSync(join(tmpdir(), 'orvenna-nginx-'));
  const nginxPort = await freeTcpPort();
  const site = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../../packaging/nginx/orvenna-site.conf'), 'utf8')
    .replaceAll('listen 443 ssl;', `listen 127.0.0.1:${nginxPort} ssl;`)
    .replaceAll('/etc/ssl/orvenna/cert.pem', join(tls, 'cert.pem'))
    .replaceAll('/etc/ssl/orvenna/key.pem', join(tls, 'key.pem'));
  // Every request but the realtime socket to the first process, the socket to the second.
  const upstreams = `upstream orvenna { server 127.0.0.1:${first.port}; }\n`
    + `upstream orvenna_realtime { server 127.0.0.1:${second.port}; }\n`;
  const asRoot = process.getuid() === 0 ? 'user root;\n' : '';
  writeFileSync(join(nginxDir, 'nginx.conf'), `${asRoot}daemon off;\nworker_processes 1;\npid ${nginxDir}/nginx.pid;\n`
    + `error_log ${nginxDir}/error.log;\nevents { worker_connections 256; }\n`
    + `http {\n access_log off;\n client_body_temp_path ${nginxDir}/body;\n proxy_temp_path ${nginxDir}/proxy;\n`
    + ` fastcgi_temp_path ${nginxDir}/fastcgi;\n uwsgi_temp_path ${nginxDir}/uwsgi;\n scgi_temp_path ${nginxDir}/scgi;\n`
    + `${upstreams}${site}\n}\n`);
  const nginx = spawn('nginx', ['-p', nginxDir, '-c', join(nginxDir, 'nginx.conf')], { stdio: ['ignore', 'ignore', 'pipe'] });
  let nginxErrors = '';
  nginx.stderr.on('data', (chunk) => { nginxErrors += chunk; });
  const url = `https://127.0.0.1:${nginxPort}`;
  for (let i = 0; ; ++i) {
    try {
      const reply = await fetch(`${url}/.well-known/orvenna`);
      if (reply.ok) break;
    } catch (error) {
      if (i === 100 || nginx.exitCode !== null) throw new Error(`nginx did not start: ${nginxErrors} ${error}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return {
    url,
    async stop() {
      await stopProcess(nginx);
      await stopProcess(second.child);
      rmSync(secondDir, { recursive: true, force: true });
      rmSync(nginxDir, { recursive: true, force: true });
    },
  };
}

function freeTcpPort() {
  return new Promise((resolve) => {
    const probe = createServer();
    probe.listen(0, '127.0.0.1', () => { const { port } = probe.address(); probe.close(() => resolve(port)); });
  });
}

export async function startServer(extraArgs = []) {
  if (!binary) throw new Error('ORVENNA_SERVER_BINARY is not set');
  const dataDir = mkdtempSync(join(tmpdir(), 'orvenna-conformance-'));
  const databaseUrl = freshPostgresDatabase();
  const args = ['--listen', '127.0.0.1:0', '--data-dir', dataDir, ...extraArgs];
  if (databaseUrl) args.push('--database', databaseUrl);
  const { child, port } = await spawnServer(args);
  const key = readFileSync(join(dataDir, 'publishable_key'), 'utf8').trim();
  const hosted = process.env.ORVENNA_CONFORMANCE_HOSTED
    ? await startHosted({ port, extraArgs }, dataDir, databaseUrl, key) : null;
  const url = hosted?.url ?? `http://127.0.0.1:${port}`;

  return {
    url,
    key,
    dataDir,
    pid: child.pid,
    databaseUrl,
    // A client as an application would make it; no session shared between clients.
    client() {
      return createClient(url, key, {
        auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
        realtime: { transport: WebSocket, params: { eventsPerSecond: 100 } },
      });
    },
    // Plain SQL against the server's database, for seeding rows the API does not create.
    // The statements go through standard input, so a large seed fits.
    sql(statement) {
      if (databaseUrl) return execFileSync('psql', [databaseUrl, '-q', '-At', '-v', 'ON_ERROR_STOP=1', '-f', '-'], { input: statement, encoding: 'utf8' });
      return execFileSync('sqlite3', ['-bail', join(dataDir, 'orvenna.sqlite')], { input: statement, encoding: 'utf8' });
    },
    // The newest e-mail the server wrote to its outbox.
    lastMail() {
      const outbox = join(dataDir, 'outbox');
      const files = readdirSync(outbox).sort();
      return readFileSync(join(outbox, files[files.length - 1]), 'utf8');
    },
    async stop() {
      await hosted?.stop();
      await stopProcess(child);
      rmSync(dataDir, { recursive: true, force: true });
      if (databaseUrl) {
        try { execFileSync('psql', [process.env.ORVENNA_TEST_POSTGRES, '-q', '-c', `DROP DATABASE ${new URL(databaseUrl).pathname.slice(1)}`]); } catch { /* best effort */ }
      }
    },
  };
}

export function uniqueEmail(prefix = 'user') {
  return `${prefix}.${randomUUID().slice(0, 8)}@example.it`;
}
