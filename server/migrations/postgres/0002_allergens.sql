-- The 14 allergens of EU Regulation 1169/2011, with their Italian names.

INSERT INTO allergens (code, name) VALUES
    ('glutine', 'Cereali contenenti glutine'),
    ('crostacei', 'Crostacei'),
    ('uova', 'Uova'),
    ('pesce', 'Pesce'),
    ('arachidi', 'Arachidi'),
    ('soia', 'Soia'),
    ('latte', 'Latte e lattosio'),
    ('frutta_a_guscio', 'Frutta a guscio'),
    ('sedano', 'Sedano'),
    ('senape', 'Senape'),
    ('sesamo', 'Semi di sesamo'),
    ('solfiti', 'Anidride solforosa e solfiti'),
    ('lupini', 'Lupini'),
    ('molluschi', 'Molluschi');
