-- The course of each order line and when the kitchen was told to make it. A course
-- after an order's first waits, fired_at null, until the dining room says «marcia».
-- Lines written before courses existed were all made at once.

ALTER TABLE order_items ADD COLUMN course text NOT NULL DEFAULT 'PRIMI';

ALTER TABLE order_items ADD COLUMN fired_at timestamptz;

UPDATE order_items SET fired_at = created_at;
