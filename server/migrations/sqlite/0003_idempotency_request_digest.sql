-- The digest of the request an idempotency key was first used with, so a reuse
-- with another body can be told apart from a retry.

ALTER TABLE idempotency_records ADD COLUMN request_digest TEXT NOT NULL DEFAULT '';
