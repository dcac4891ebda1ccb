// Starts a real orvenna-server for one test file: a free port on 127.0.0.1, a fresh
// data folder, and (with ORVENNA_TEST_POSTGRES) a fresh PostgreSQL database.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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

export async function startServer(extraArgs = []) {
  if (!binary) throw new Error('ORVENNA_SERVER_BINARY is not set');
  const dataDir = mkdtempSync(join(tmpdir(), 'orvenna-conformance-'));
  const databaseUrl = freshPostgresDatabase();
  const args = ['--listen', '127.0.0.1:0', '--data-dir', dataDir, ...extraArgs];
  if (databaseUrl) args.push('--database', databaseUrl);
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
  const url = `http://127.0.0.1:${port}`;
  const key = readFileSync(join(dataDir, 'publishable_key'), 'utf8').trim();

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
      child.kill('SIGTERM');
      await new Promise((resolve) => child.once('exit', resolve));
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
