select x from t where x in (1, NULL) or x between 2 and 3 and not y is null;
select 2 + 3 * 4, (2 + 3) * 4, 8 / 2 / 2 -- comment
