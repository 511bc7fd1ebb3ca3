alter table t modify (a not null string(5), new password 'n');
create unique index ix on memory t (a desc nocase, b case, password 'p');
drop index t.ix password 'p'