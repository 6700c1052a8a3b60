; constants of the demo
X = 10
X += 5
Y = HI($1234) + LO($1234) ; 0x12 + 0x34
