-- A monthly, quarterly or yearly schedule remembers the day of the month it
-- falls on, so a step clamped to a short month (31 Jan -> 28 Feb) returns to
-- the 31st in the next long one. Existing schedules take the day of their
-- next due date.
ALTER TABLE schedules ADD COLUMN day_of_month INTEGER CHECK (day_of_month IS NULL OR day_of_month BETWEEN 1 AND 31);
UPDATE schedules SET day_of_month = CAST(substr(next_date, 9, 2) AS INTEGER)
 WHERE next_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]';
