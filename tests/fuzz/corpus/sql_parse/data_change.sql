insert into t (a, b) values (1, 'x');
insert into t select * from u;
update t set a = a + 1, b = 'y' where c = 2;
delete from cheat where rate = 1