-- The schema: every table the application and the server read and write.

CREATE TABLE users (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    email text NOT NULL UNIQUE,
    encrypted_password text,
    email_confirmed_at timestamptz,
    phone text NOT NULL DEFAULT '',
    raw_app_meta_data jsonb NOT NULL DEFAULT '{}',
    raw_user_meta_data jsonb NOT NULL DEFAULT '{}',
    last_sign_in_at timestamptz,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE sessions (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id uuid NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    aal text NOT NULL DEFAULT 'aal1',
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX sessions_user_id_idx ON sessions (user_id);

CREATE TABLE refresh_tokens (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    session_id uuid NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    token_hash text NOT NULL UNIQUE,
    parent_hash text,
    revoked boolean NOT NULL DEFAULT false,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX refresh_tokens_session_id_idx ON refresh_tokens (session_id);

CREATE TABLE one_time_codes (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id uuid NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    purpose text NOT NULL,
    code_hash text NOT NULL,
    attempts integer NOT NULL DEFAULT 0,
    expires_at timestamptz NOT NULL,
    used_at timestamptz,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX one_time_codes_user_id_idx ON one_time_codes (user_id);

CREATE TABLE flow_states (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id uuid REFERENCES users(id) ON DELETE CASCADE,
    provider text NOT NULL,
    auth_code_hash text UNIQUE,
    code_challenge text NOT NULL,
    code_challenge_method text NOT NULL,
    redirect_to text,
    provider_state text UNIQUE,
    expires_at timestamptz NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE restaurants (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    name text NOT NULL DEFAULT '',
    join_code text NOT NULL UNIQUE,
    timezone text NOT NULL DEFAULT 'Europe/Rome',
    settings jsonb NOT NULL DEFAULT '{}',
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE profiles (
    id uuid PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    full_name text,
    email text,
    phone text,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE restaurant_members (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    user_id uuid NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    role text NOT NULL DEFAULT 'dining_room',
    permissions jsonb NOT NULL DEFAULT '[]',
    status text NOT NULL DEFAULT 'active',
    revoked_at timestamptz,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX restaurant_members_user_id_idx ON restaurant_members (user_id);

CREATE INDEX restaurant_members_restaurant_id_idx ON restaurant_members (restaurant_id);

CREATE TABLE devices (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    user_id uuid NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    device_name text,
    platform text,
    last_seen_at timestamptz NOT NULL DEFAULT now(),
    revoked_at timestamptz,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX devices_restaurant_id_idx ON devices (restaurant_id);

CREATE TABLE invitations (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    code_hash text NOT NULL UNIQUE,
    role text NOT NULL,
    permissions jsonb NOT NULL DEFAULT '[]',
    expires_at timestamptz NOT NULL,
    max_uses integer NOT NULL DEFAULT 1,
    uses integer NOT NULL DEFAULT 0,
    created_by uuid REFERENCES users(id) ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX invitations_restaurant_id_idx ON invitations (restaurant_id);

CREATE TABLE categories (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    name text NOT NULL DEFAULT '',
    sort_order integer NOT NULL DEFAULT 0,
    active boolean NOT NULL DEFAULT true,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX categories_restaurant_id_idx ON categories (restaurant_id);

CREATE TABLE menu_items (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    category_id uuid NOT NULL REFERENCES categories(id) ON DELETE RESTRICT,
    name text NOT NULL DEFAULT '',
    description text NOT NULL DEFAULT '',
    price double precision NOT NULL DEFAULT 0,
    available boolean NOT NULL DEFAULT true,
    active boolean NOT NULL DEFAULT true,
    image_url text,
    preparation_time integer,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX menu_items_restaurant_id_idx ON menu_items (restaurant_id);

CREATE INDEX menu_items_category_id_idx ON menu_items (category_id);

CREATE TABLE ingredients (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    name text NOT NULL,
    allergen_code text,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX ingredients_restaurant_id_idx ON ingredients (restaurant_id);

CREATE TABLE menu_item_ingredients (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    menu_item_id uuid NOT NULL REFERENCES menu_items(id) ON DELETE CASCADE,
    ingredient_id uuid NOT NULL REFERENCES ingredients(id) ON DELETE CASCADE,
    quantity_description text,
    is_optional boolean,
    created_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (menu_item_id, ingredient_id)
);

CREATE TABLE allergens (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    code text NOT NULL UNIQUE,
    name text NOT NULL
);

CREATE TABLE menu_item_allergens (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    menu_item_id uuid NOT NULL REFERENCES menu_items(id) ON DELETE CASCADE,
    allergen_id uuid NOT NULL REFERENCES allergens(id) ON DELETE CASCADE,
    created_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (menu_item_id, allergen_id)
);

CREATE INDEX menu_item_allergens_allergen_id_idx ON menu_item_allergens (allergen_id);

CREATE TABLE menu_item_variants (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    menu_item_id uuid NOT NULL REFERENCES menu_items(id) ON DELETE CASCADE,
    name text,
    price_modifier double precision,
    min_selection integer,
    max_selection integer,
    required boolean,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX menu_item_variants_menu_item_id_idx ON menu_item_variants (menu_item_id);

CREATE TABLE variant_options (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    variant_id uuid NOT NULL REFERENCES menu_item_variants(id) ON DELETE CASCADE,
    name text,
    price_modifier double precision,
    active boolean,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX variant_options_variant_id_idx ON variant_options (variant_id);

CREATE TABLE tables (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    table_number integer NOT NULL,
    capacity integer NOT NULL DEFAULT 4,
    active boolean NOT NULL DEFAULT true,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (restaurant_id, table_number)
);

CREATE TABLE orders (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    table_id uuid NOT NULL REFERENCES tables(id) ON DELETE RESTRICT,
    order_number integer NOT NULL,
    status text NOT NULL DEFAULT 'SUBMITTED',
    covers integer NOT NULL DEFAULT 0,
    notes text NOT NULL DEFAULT '',
    idempotency_key text,
    created_by uuid REFERENCES users(id) ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (restaurant_id, order_number),
    UNIQUE (restaurant_id, idempotency_key)
);

CREATE INDEX orders_restaurant_id_status_idx ON orders (restaurant_id, status);

CREATE INDEX orders_table_id_idx ON orders (table_id);

CREATE TABLE order_items (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    order_id uuid NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    menu_item_id uuid REFERENCES menu_items(id) ON DELETE SET NULL,
    item_name_snapshot text NOT NULL DEFAULT '',
    unit_price_snapshot double precision,
    quantity integer NOT NULL DEFAULT 1,
    status text NOT NULL DEFAULT 'ACCEPTED',
    notes text NOT NULL DEFAULT '',
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX order_items_order_id_idx ON order_items (order_id);

CREATE INDEX order_items_restaurant_id_idx ON order_items (restaurant_id);

CREATE TABLE order_item_modifications (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    order_item_id uuid NOT NULL REFERENCES order_items(id) ON DELETE CASCADE,
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    type text NOT NULL,
    value text NOT NULL DEFAULT '',
    price_modifier double precision NOT NULL DEFAULT 0,
    quantity_affected integer NOT NULL DEFAULT 1,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX order_item_modifications_order_item_id_idx ON order_item_modifications (order_item_id);

CREATE TABLE kitchen_departures (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    order_id uuid NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    table_id uuid NOT NULL REFERENCES tables(id) ON DELETE RESTRICT,
    order_item_id uuid REFERENCES order_items(id) ON DELETE CASCADE,
    departure_type text NOT NULL DEFAULT 'ORDER_OUTGOING',
    acknowledged_at timestamptz,
    acknowledged_by uuid REFERENCES users(id) ON DELETE SET NULL,
    delivered_at timestamptz,
    delivered_by uuid REFERENCES users(id) ON DELETE SET NULL,
    problem_note text,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX kitchen_departures_restaurant_id_created_at_idx ON kitchen_departures (restaurant_id, created_at);

CREATE INDEX kitchen_departures_order_id_idx ON kitchen_departures (order_id);

CREATE TABLE order_events (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    order_id uuid NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    event_type text NOT NULL,
    metadata jsonb NOT NULL DEFAULT '{}',
    created_by uuid REFERENCES users(id) ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX order_events_restaurant_id_idx ON order_events (restaurant_id);

CREATE INDEX order_events_order_id_idx ON order_events (order_id);

CREATE TABLE idempotency_records (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    idempotency_key text NOT NULL,
    function_name text NOT NULL,
    response jsonb NOT NULL,
    status integer NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (restaurant_id, function_name, idempotency_key)
);

CREATE TABLE voice_transcriptions (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    restaurant_id uuid NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    user_id uuid REFERENCES users(id) ON DELETE SET NULL,
    table_id uuid REFERENCES tables(id) ON DELETE SET NULL,
    transcription text NOT NULL,
    parser text NOT NULL DEFAULT 'deterministic',
    result jsonb NOT NULL DEFAULT '{}',
    created_at timestamptz NOT NULL DEFAULT now()
);
