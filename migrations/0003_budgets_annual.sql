-- Year-wide budget limits; existing budgets read as month limits.
ALTER TABLE budgets ADD COLUMN is_annual INTEGER NOT NULL DEFAULT 0 CHECK (is_annual IN (0, 1));
