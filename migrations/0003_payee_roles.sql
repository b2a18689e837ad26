-- Payee roles; existing payees have neither.
ALTER TABLE payees ADD COLUMN is_supplier INTEGER NOT NULL DEFAULT 0 CHECK (is_supplier IN (0, 1));
ALTER TABLE payees ADD COLUMN is_income_source INTEGER NOT NULL DEFAULT 0 CHECK (is_income_source IN (0, 1));
