select count(*) from t group by b order by b desc;
select a, (select max(i.a) from t as i where i.b = t.b) as m from t
  where exists (select t.a from u where u.y = t.b) and a in (select a from t i where i.a > t.a)
  order by a;
