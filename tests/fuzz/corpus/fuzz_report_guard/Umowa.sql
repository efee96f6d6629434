-- Contracts for natural fertilizer of the farm-year: one row per contract line (a contract
-- without lines gives one row without one), the contract key in the column id (grp as well) and
-- its number in nom_contract; the seller is the farm, the buyer the contract's party.
SELECT c.id AS id, c.id AS grp, coalesce(c.nom_contract, '') AS nom_contract,
       coalesce(c.data_contract, '') AS data_contract,
       coalesce(i.name_firm, '') AS name_firm, coalesce(i.code_firm, '') AS code_firm,
       trim(coalesce(i.adress_firm, '') || ', ' || trim(coalesce(i.code_post, '') || ' ' || coalesce(i.name_post, '')), ', ') AS farm_address,
       (SELECT year FROM t_year WHERE id = :D) AS year,
       coalesce(c.ident_saller, '') AS ident_saller, coalesce(c.name_client, '') AS name_client,
       coalesce(c.adr_client, '') AS adr_client, coalesce(c.ident_client, '') AS ident_client,
       coalesce(c.way_sale, '') AS way_sale,
       CASE WHEN d.id IS NULL THEN 0 ELSE 1 END AS has_line,
       coalesce(n.name, '') AS naw_name, d.col_naw + 0.0 AS col_naw, d.col_N + 0.0 AS col_N,
       round(d.col_naw * d.col_N, 2) + 0.0 AS n_total,
       coalesce(d.sale_data_beg, '') AS sale_data_beg, coalesce(d.sale_data_end, '') AS sale_data_end,
       (SELECT round(sum(coalesce(x.col_naw, 0) * coalesce(x.col_N, 0)), 2) + 0.0 FROM t_contract_detail x WHERE x.id_contract = c.id) AS contract_n
FROM t_contract c
JOIN t_info i ON i.id = c.id_info
LEFT JOIN t_contract_detail d ON d.id_contract = c.id
LEFT JOIN t_list_natural n ON n.id = d.id_naw AND n.id_info = c.id_info AND n.id_year = c.id_year
WHERE c.id_info = :I AND c.id_year = :D
ORDER BY c.id, d.id
