Select * from Walk where FileFlag = 'Yes' order by titel;
Select * from konsole where UponDate >= 42377 and system = 'Wii U';
Select * from konsole;
Select * from own where upper(titel) like upper('%half%')