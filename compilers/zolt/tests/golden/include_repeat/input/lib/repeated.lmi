INFO "pass"
INCLUDE <part.lmi>
NOPE 3	
