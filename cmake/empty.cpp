// Keeps kuvconsole a valid library while its folders are still empty.
