-- The ledger's core tables.
--
-- Reference actions. History is never destroyed by ordinary use, so a delete
-- may not silently take other rows with it or leave an id pointing nowhere:
--  * Every reference to an account, payee, category or import is RESTRICT.
--    Accounts and imports are never deleted; categories and payees are deleted
--    only by operations that first repoint or count what names them and refuse
--    with a clear message, so the database refusal is only a last safety net.
--  * tx_splits.transaction_id and tx_tags.transaction_id CASCADE: split parts
--    and tag links are pieces of their transaction and mean nothing without it;
--    they go only when that transaction is deleted outright on purpose.
--  * tx_tags.tag_id CASCADE: a tag link is part of the tag it names.

CREATE TABLE accounts (
    id                    INTEGER PRIMARY KEY,
    name                  TEXT    NOT NULL,
    kind                  TEXT    NOT NULL,
    group_name            TEXT,
    is_liability          INTEGER NOT NULL DEFAULT 0 CHECK (is_liability IN (0, 1)),
    opening_balance_pence INTEGER NOT NULL DEFAULT 0,
    colour                TEXT,
    archived              INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
    created_at            TEXT    NOT NULL DEFAULT (datetime('now')),
    updated_at            TEXT    NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE categories (
    id        INTEGER PRIMARY KEY,
    parent_id INTEGER REFERENCES categories (id) ON DELETE RESTRICT,
    name      TEXT    NOT NULL,
    kind      TEXT    NOT NULL CHECK (kind IN ('income', 'expense')),
    UNIQUE (parent_id, name)
);
CREATE INDEX idx_categories_parent ON categories (parent_id);

CREATE TABLE payees (
    id          INTEGER PRIMARY KEY,
    name        TEXT    NOT NULL UNIQUE,
    category_id INTEGER REFERENCES categories (id) ON DELETE RESTRICT
);
CREATE INDEX idx_payees_category ON payees (category_id);

CREATE TABLE imports (
    id             INTEGER PRIMARY KEY,
    filename       TEXT    NOT NULL DEFAULT '',
    source         TEXT    NOT NULL DEFAULT 'csv',
    lines          INTEGER NOT NULL DEFAULT 0,
    inserted       INTEGER NOT NULL DEFAULT 0,
    matched        INTEGER NOT NULL DEFAULT 0,
    duplicate      INTEGER NOT NULL DEFAULT 0,
    created_at     TEXT    NOT NULL DEFAULT (datetime('now')),
    rolled_back_at TEXT
);

CREATE TABLE transactions (
    id           INTEGER PRIMARY KEY,
    account_id   INTEGER NOT NULL REFERENCES accounts (id) ON DELETE RESTRICT,
    date         TEXT    NOT NULL,
    amount_pence INTEGER NOT NULL,
    payee_id     INTEGER REFERENCES payees (id) ON DELETE RESTRICT,
    category_id  INTEGER REFERENCES categories (id) ON DELETE RESTRICT,
    memo         TEXT,
    transfer_id  INTEGER,
    status       TEXT    NOT NULL DEFAULT 'normal' CHECK (status IN ('normal', 'void')),
    cleared      INTEGER NOT NULL DEFAULT 0 CHECK (cleared IN (0, 1)),
    import_id    INTEGER REFERENCES imports (id) ON DELETE RESTRICT,
    created_at   TEXT    NOT NULL DEFAULT (datetime('now')),
    updated_at   TEXT    NOT NULL DEFAULT (datetime('now'))
);
-- The register, balances and reports walk one account by date.
CREATE INDEX idx_transactions_account_date ON transactions (account_id, date, id);
CREATE INDEX idx_transactions_date ON transactions (date);
-- Balances sum each account's normal rows; this index answers them without
-- touching the table.
CREATE INDEX idx_transactions_balance ON transactions (account_id, status, amount_pence);
CREATE INDEX idx_transactions_transfer ON transactions (transfer_id) WHERE transfer_id IS NOT NULL;
CREATE INDEX idx_transactions_import ON transactions (import_id) WHERE import_id IS NOT NULL;
CREATE INDEX idx_transactions_payee ON transactions (payee_id) WHERE payee_id IS NOT NULL;
CREATE INDEX idx_transactions_category ON transactions (category_id) WHERE category_id IS NOT NULL;

CREATE TABLE tx_splits (
    id             INTEGER PRIMARY KEY,
    transaction_id INTEGER NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
    category_id    INTEGER NOT NULL REFERENCES categories (id) ON DELETE RESTRICT,
    amount_pence   INTEGER NOT NULL
);
CREATE INDEX idx_tx_splits_transaction ON tx_splits (transaction_id);
CREATE INDEX idx_tx_splits_category ON tx_splits (category_id);

CREATE TABLE budgets (
    id          INTEGER PRIMARY KEY,
    category_id INTEGER NOT NULL REFERENCES categories (id) ON DELETE RESTRICT,
    period      TEXT    NOT NULL,
    limit_pence INTEGER NOT NULL CHECK (limit_pence > 0),
    UNIQUE (category_id, period)
);
CREATE INDEX idx_budgets_period ON budgets (period);

CREATE TABLE schedules (
    id              INTEGER PRIMARY KEY,
    frequency       TEXT    NOT NULL CHECK (frequency IN ('weekly', 'monthly', 'quarterly', 'yearly')),
    next_date       TEXT    NOT NULL,
    last_date       TEXT,
    from_account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE RESTRICT,
    to_account_id   INTEGER REFERENCES accounts (id) ON DELETE RESTRICT,
    amount_pence    INTEGER NOT NULL,
    payee_id        INTEGER REFERENCES payees (id) ON DELETE RESTRICT,
    category_id     INTEGER REFERENCES categories (id) ON DELETE RESTRICT,
    memo            TEXT,
    enabled         INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
    active          INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1))
);
CREATE INDEX idx_schedules_payee ON schedules (payee_id) WHERE payee_id IS NOT NULL;
CREATE INDEX idx_schedules_category ON schedules (category_id) WHERE category_id IS NOT NULL;

CREATE TABLE tags (
    id   INTEGER PRIMARY KEY,
    name TEXT    NOT NULL UNIQUE
);

CREATE TABLE tx_tags (
    transaction_id INTEGER NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
    tag_id         INTEGER NOT NULL REFERENCES tags (id) ON DELETE CASCADE,
    PRIMARY KEY (transaction_id, tag_id)
);
CREATE INDEX idx_tx_tags_tag ON tx_tags (tag_id);
