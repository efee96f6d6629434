-- Title page of the fertilization plan: one row with the farm, its address and the year, and the
-- plan's size (parcels, areas, livestock units).
SELECT i.code_firm, i.name_firm, i.adress_firm, i.code_post, i.name_post,
       w.name_woj AS wojewodztwo, p.name AS powiat, g.Name AS gmina,
       (SELECT year FROM t_year WHERE id = :D) AS year,
       (SELECT count(*) FROM t_plan_nawozovy WHERE id_info = :I AND id_year = :D) AS parcels,
       (SELECT round(coalesce(sum(pow_h_real), 0), 2) + 0.0 FROM t_plan_nawozovy WHERE id_info = :I AND id_year = :D) AS area_real,
       (SELECT round(coalesce(sum(pow_h), 0), 2) + 0.0 FROM t_plan_nawozovy WHERE id_info = :I AND id_year = :D) AS area,
       (SELECT round(coalesce(sum(col_DJP), 0), 2) + 0.0 FROM t_obrot_stada WHERE id_info = :I AND id_year = :D) AS djp,
       strftime('%d.%m.%Y', 'now', 'localtime') AS printed_on
FROM t_info i
LEFT JOIN t_Woj w ON w.code_woj = i.id_woj
LEFT JOIN t_Pow p ON p.code_woj = i.id_woj AND p.code_pow = i.id_pow
LEFT JOIN t_Gmina g ON g.id = i.id_place
WHERE i.id = :I
