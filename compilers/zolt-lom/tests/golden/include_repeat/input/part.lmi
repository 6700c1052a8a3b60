INFO "root part"
