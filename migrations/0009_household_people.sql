-- The people of the household, whose accounts they are, and the ISA details
-- of an account. A ledger without people works as before: every figure per
-- person is then simply not shown.
CREATE TABLE people (
    id                 INTEGER PRIMARY KEY,
    name               TEXT    NOT NULL UNIQUE COLLATE NOCASE CHECK (trim(name) <> ''),
    date_of_birth      TEXT,
    tax_band           TEXT    NOT NULL DEFAULT 'basic' CHECK (tax_band IN ('basic', 'higher', 'additional')),
    -- The person's own estimate of a year's income other than savings, for
    -- the starting rate for savings; absent when not given.
    other_income_pence INTEGER
);

-- Who holds an account. A joint account has two or more holders, and its
-- interest is shared equally among them. People are never deleted while
-- they hold an account.
CREATE TABLE account_holders (
    account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE RESTRICT,
    person_id  INTEGER NOT NULL REFERENCES people (id) ON DELETE RESTRICT,
    PRIMARY KEY (account_id, person_id)
);
CREATE INDEX idx_account_holders_person ON account_holders (person_id);

-- An ISA account: its type, whether withdrawals may be put back within the
-- tax year, and whose it is (a junior ISA's child).
CREATE TABLE account_isa (
    account_id  INTEGER PRIMARY KEY REFERENCES accounts (id) ON DELETE RESTRICT,
    isa_type    TEXT    NOT NULL
                CHECK (isa_type IN ('cash', 'stocks_shares', 'lifetime', 'innovative_finance', 'junior')),
    is_flexible INTEGER NOT NULL DEFAULT 0 CHECK (is_flexible IN (0, 1)),
    person_id   INTEGER NOT NULL REFERENCES people (id) ON DELETE RESTRICT
);
CREATE INDEX idx_account_isa_person ON account_isa (person_id);
