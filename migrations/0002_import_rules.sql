-- Auto-categorisation rules for statement import. Category and payee
-- references are RESTRICT, like every other reference to them: deleting a
-- category or payee that a rule names is refused rather than leaving the
-- rule pointing nowhere.
CREATE TABLE import_rules (
    id          INTEGER PRIMARY KEY,
    match_field TEXT    NOT NULL CHECK (match_field IN ('memo', 'payee')),
    match_text  TEXT    NOT NULL CHECK (match_text <> ''),
    category_id INTEGER REFERENCES categories (id) ON DELETE RESTRICT,
    payee_id    INTEGER REFERENCES payees (id) ON DELETE RESTRICT,
    priority    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX idx_import_rules_category ON import_rules (category_id) WHERE category_id IS NOT NULL;
CREATE INDEX idx_import_rules_payee ON import_rules (payee_id) WHERE payee_id IS NOT NULL;
