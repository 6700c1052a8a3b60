INFO "inner"
