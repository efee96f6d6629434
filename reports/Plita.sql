-- Storage sizing for natural fertilizers: the answers of the storage page and its result table
-- (manure slab area, liquid-manure and slurry tank volumes, by livestock unit and with the
-- contracts) for the farm-year. A result the sizing could not compute prints "brak danych";
-- method_note says how the tanks were sized where the reference data give no capacity per
-- livestock unit (the animals' own yearly production), empty otherwise.
WITH f AS (
  SELECT i.code_firm AS code_firm, i.name_firm AS name_firm,
         trim(coalesce(i.adress_firm, '') || ', ' || trim(coalesce(i.code_post, '') || ' ' || coalesce(i.name_post, '')), ', ') AS farm_address,
         (SELECT year FROM t_year WHERE id = :D) AS year
  FROM t_info i WHERE i.id = :I)
SELECT f.code_firm AS code_firm, f.name_firm AS name_firm, f.farm_address AS farm_address, f.year AS year,
       CASE WHEN s.chk_1 = 1 THEN 'Tak' ELSE 'Nie' END AS chk_1,
       CASE WHEN s.chk_2 = 1 THEN 'Tak' ELSE 'Nie' END AS chk_2,
       CASE WHEN s.chk_4 = 1 THEN 'Tak' ELSE 'Nie' END AS chk_4,
       CASE WHEN s.chk_5 = 1 THEN 'Tak' ELSE 'Nie' END AS chk_5,
       CASE WHEN s.chk_6 = 1 THEN 'Tak' ELSE 'Nie' END AS chk_6,
       CASE WHEN s.chk_7 = 1 THEN 'Tak' ELSE 'Nie' END AS chk_7,
       CASE WHEN s.chk_9 = 1 THEN 'Tak' ELSE 'Nie' END AS chk_9,
       s.W + 0.0 AS W, CAST(coalesce(s.G2, 0) AS INTEGER) AS G2, CAST(coalesce(s.G3, 0) AS INTEGER) AS G3,
       CAST(coalesce(s.H1, 0) AS INTEGER) AS H1, CAST(coalesce(s.H3, 0) AS INTEGER) AS H3,
       CAST(coalesce(s.U1, 0) AS INTEGER) AS U1, CAST(coalesce(s.U2, 0) AS INTEGER) AS U2, CAST(coalesce(s.U3, 0) AS INTEGER) AS U3,
       coalesce(s.X1_1 + 0.0, 'brak danych') AS X1_1, coalesce(s.X1_2 + 0.0, 'brak danych') AS X1_2,
       coalesce(s.X1_3 + 0.0, 'brak danych') AS X1_3, coalesce(s.X1_4 + 0.0, 'brak danych') AS X1_4,
       coalesce(s.X1_5 + 0.0, 'brak danych') AS X1_5, coalesce(s.X1_6 + 0.0, 'brak danych') AS X1_6,
       coalesce(s.X1_7 + 0.0, 'brak danych') AS X1_7, coalesce(s.X1_8 + 0.0, 'brak danych') AS X1_8,
       coalesce(s.X1_9 + 0.0, 'brak danych') AS X1_9, coalesce(s.X1_10 + 0.0, 'brak danych') AS X1_10,
       coalesce(s.X1_11 + 0.0, 'brak danych') AS X1_11, coalesce(s.X1_12 + 0.0, 'brak danych') AS X1_12,
       coalesce(s.X1_13 + 0.0, 'brak danych') AS X1_13, coalesce(s.X1_14 + 0.0, 'brak danych') AS X1_14,
       coalesce(s.X1_15 + 0.0, 'brak danych') AS X1_15, coalesce(s.X_16 + 0.0, 'brak danych') AS X_16,
       coalesce(s.X_17 + 0.0, 'brak danych') AS X_17, coalesce(s.X_18 + 0.0, 'brak danych') AS X_18,
       coalesce(s.T_1, '') AS method_note
FROM t_plita_obornika s CROSS JOIN f
WHERE s.id_info = :I AND s.id_year = :D
ORDER BY s.id
LIMIT 1
