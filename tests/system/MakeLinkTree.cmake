# TREE/a/1.wav, TREE/a/b/2.wav and TREE/a/b/up, a link to TREE/a: a folder walk that follows
# links naively never ends.
file(REMOVE_RECURSE "${TREE}")
file(MAKE_DIRECTORY "${TREE}/a/b")
file(TOUCH "${TREE}/a/1.wav" "${TREE}/a/b/2.wav")
file(CREATE_LINK ".." "${TREE}/a/b/up" SYMBOLIC)
