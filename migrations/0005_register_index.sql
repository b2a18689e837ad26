-- A register or report shows a few rows of a long account at a time: this
-- index answers its counts, its page offsets and the balance between two rows
-- from the index alone, without visiting the rows it passes. It starts with
-- the columns of the index it replaces, so every query that used that one
-- can use this.
CREATE INDEX idx_transactions_register ON transactions (account_id, date, id, status, cleared, amount_pence);
DROP INDEX idx_transactions_account_date;
