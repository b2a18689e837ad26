-- The account an import wrote into; absent on imports made before this.
-- RESTRICT like every account reference: accounts are archived, never deleted.
ALTER TABLE imports ADD COLUMN account_id INTEGER REFERENCES accounts (id) ON DELETE RESTRICT;
