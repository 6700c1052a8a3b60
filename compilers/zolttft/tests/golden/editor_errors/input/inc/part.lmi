; included twice: its lines count from 1 on each pass
MAXSIZE 481,1
