# Sources and per-file flags of this method family.
