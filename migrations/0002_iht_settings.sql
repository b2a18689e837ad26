-- Ledger settings, and the two settings of the inheritance-tax link. The
-- rows are written with their defaults so a new ledger shows them at once.
CREATE TABLE settings (
    key   TEXT PRIMARY KEY,
    value TEXT
);
INSERT OR IGNORE INTO settings (key, value) VALUES ('iht_integration_enabled', '0');
INSERT OR IGNORE INTO settings (key, value) VALUES ('iht_database_path', '');
