insert into t (w, s) values ('漢字', 'Ωmega?');
select * from t where w = '漢字' and s <> 'a😀b' or upper(w) like 'Ω%' || '€';
update t set w = 'x�� y', s = '�' where w in ('�', 'é');
