-- The one machine per restaurant that prints the kitchen tickets, and the printer it
-- prints on. One row per restaurant, so two machines are never both the station; the
-- machine's id is the one it keeps in its own local database.

CREATE TABLE print_stations (
    id UUID PRIMARY KEY DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
    restaurant_id UUID NOT NULL UNIQUE REFERENCES restaurants(id) ON DELETE CASCADE,
    machine_id TEXT NOT NULL CHECK (length(machine_id) BETWEEN 1 AND 64),
    printer_address TEXT NOT NULL CHECK (length(printer_address) BETWEEN 1 AND 260),
    created_at TIMESTAMPTZ NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
