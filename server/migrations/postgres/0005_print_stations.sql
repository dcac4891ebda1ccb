-- The one machine per restaurant that prints the kitchen tickets, and the printer it
-- prints on. One row per restaurant, so two machines are never both the station; the
-- machine's id is the one it keeps in its own local database.

CREATE TABLE print_stations (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL UNIQUE REFERENCES restaurants(id) ON DELETE CASCADE,
    machine_id text NOT NULL CHECK (length(machine_id) BETWEEN 1 AND 64),
    printer_address text NOT NULL CHECK (length(printer_address) BETWEEN 1 AND 260),
    created_at timestamptz NOT NULL DEFAULT now()
);
