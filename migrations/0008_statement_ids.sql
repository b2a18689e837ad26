-- The bank's own id for an imported row (an OFX download's FITID): the first
-- thing a later download of the same account is checked against.
ALTER TABLE transactions ADD COLUMN fitid TEXT;
CREATE INDEX idx_transactions_fitid ON transactions (account_id, fitid) WHERE fitid IS NOT NULL;

-- Which account a downloaded statement goes into, remembered by the file's
-- account id. Only its last four characters are kept, never the full number.
CREATE TABLE statement_accounts (
    source     TEXT    NOT NULL,  -- 'ofx' or 'qif'
    id_ending  TEXT    NOT NULL,
    account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE RESTRICT,
    PRIMARY KEY (source, id_ending)
);
