-- Which way a transfer pair moves money, kept on its canonical leg: 1 when
-- that leg received the money (a row that brought money in, made into a
-- transfer), 0 when it paid it out (every pair made as a transfer). A pair's
-- direction cannot be read back from its signs once an account's liability
-- tick has changed, since that changes the frame its amounts are read in.
ALTER TABLE transactions ADD COLUMN is_transfer_in INTEGER NOT NULL DEFAULT 0 CHECK (is_transfer_in IN (0, 1));

-- Pairs already in the ledger: a canonical leg reads as money in when its
-- value held is positive and its partner's negative, the signs a money-in row
-- gets on promotion. A pair whose legs no longer balance has had a tick
-- changed since; it keeps the paying-side reading.
UPDATE transactions SET is_transfer_in = 1
WHERE transfer_id = id
  AND (SELECT CASE a.is_liability WHEN 1 THEN -transactions.amount_pence ELSE transactions.amount_pence END
       FROM accounts a WHERE a.id = transactions.account_id) > 0
  AND EXISTS (SELECT 1 FROM transactions m JOIN accounts b ON b.id = m.account_id
              WHERE m.transfer_id = transactions.id AND m.id <> transactions.id
                AND (CASE b.is_liability WHEN 1 THEN -m.amount_pence ELSE m.amount_pence END) < 0);
