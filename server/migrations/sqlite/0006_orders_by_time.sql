-- A restaurant's orders of one day or week are read as a range of their creation
-- times, not by scanning every order it ever took.

CREATE INDEX orders_restaurant_id_created_at_idx ON orders (restaurant_id, created_at);
