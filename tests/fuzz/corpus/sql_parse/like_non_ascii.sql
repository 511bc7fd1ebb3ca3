select * from t where upper(s) like upper('%é_ß%') and lower(s) not like 'ÿ%' and upper(s) like 5 and s = 'Wii' and i = 3 and f = 2.5 and s like '' or 5 like upper(s)
