import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, uniqueEmail } from './support/server.mjs';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';

let server;
before(async () => { server = await startServer(['--email-confirmation', 'off']); });
after(async () => { await server?.stop(); });

test('sign-up without confirmation gives a session and a user', async () => {
  const supabase = server.client();
  const email = uniqueEmail();
  const { data, error } = await supabase.auth.signUp({ email, password: 'Password123!', options: { data: { full_name: 'Anna' } } });
  assert.equal(error, null);
  assert.ok(data.session?.access_token);
  assert.equal(data.user.email, email);
  assert.equal(data.user.user_metadata.full_name, 'Anna');
});

test('password sign-in, getUser, refresh and sign-out', async () => {
  const email = uniqueEmail();
  await server.client().auth.signUp({ email, password: 'Password123!' });
  const supabase = server.client();
  const signIn = await supabase.auth.signInWithPassword({ email, password: 'Password123!' });
  assert.equal(signIn.error, null);
  const first = signIn.data.session;

  const user = await supabase.auth.getUser();
  assert.equal(user.error, null);
  assert.equal(user.data.user.id, first.user.id);

  const refreshed = await supabase.auth.refreshSession();
  assert.equal(refreshed.error, null);
  assert.notEqual(refreshed.data.session.refresh_token, first.refresh_token);

  assert.equal((await supabase.auth.signOut()).error, null);
  const reuse = await server.client().auth.refreshSession({ refresh_token: refreshed.data.session.refresh_token });
  assert.ok(reuse.error, 'a signed-out session cannot be refreshed');
});

test('wrong password and unknown address give the same error', async () => {
  const email = uniqueEmail();
  await server.client().auth.signUp({ email, password: 'Password123!' });
  for (const attempt of [{ email, password: 'wrong-password' }, { email: uniqueEmail(), password: 'Password123!' }]) {
    const { error } = await server.client().auth.signInWithPassword(attempt);
    assert.equal(error?.status, 400);
    assert.equal(error?.code, 'invalid_credentials');
    assert.equal(error?.message, 'Invalid login credentials');
  }
});

test('a registered address cannot sign up again', async () => {
  const email = uniqueEmail();
  await server.client().auth.signUp({ email, password: 'Password123!' });
  const { error } = await server.client().auth.signUp({ email, password: 'Another123!' });
  assert.equal(error?.code, 'user_already_exists');
});

test('a short password is refused', async () => {
  const { error } = await server.client().auth.signUp({ email: uniqueEmail(), password: 'short' });
  assert.equal(error?.code, 'weak_password');
});

test('an e-mailed code signs an existing user in, once', async () => {
  const email = uniqueEmail();
  const signUp = await server.client().auth.signUp({ email, password: 'Password123!' });
  const supabase = server.client();
  const sent = await supabase.auth.signInWithOtp({ email, options: { shouldCreateUser: false } });
  assert.equal(sent.error, null);
  const mail = server.lastMail();
  assert.ok(mail.includes(email));
  const code = mail.match(/accesso a Orvenna è: (\d{6})/)[1];

  const wrong = await supabase.auth.verifyOtp({ email, token: code === '000000' ? '111111' : '000000', type: 'email' });
  assert.equal(wrong.error?.code, 'otp_expired');
  const verified = await supabase.auth.verifyOtp({ email, token: code, type: 'email' });
  assert.equal(verified.error, null);
  assert.equal(verified.data.session.user.id, signUp.data.user.id);
  const again = await server.client().auth.verifyOtp({ email, token: code, type: 'email' });
  assert.equal(again.error?.code, 'otp_expired');
});

test('a code asked for an unknown address is answered alike, without a mail or an account', async () => {
  const outbox = () => readdirSync(join(server.dataDir, 'outbox')).length;
  const before = outbox();
  const email = uniqueEmail();
  const sent = await server.client().auth.signInWithOtp({ email });
  assert.equal(sent.error, null);
  assert.equal(outbox(), before);
  const signUp = await server.client().auth.signUp({ email, password: 'Password123!' });
  assert.equal(signUp.error, null);
});
