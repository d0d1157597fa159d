# cmake -DFROM=file -DTO=file -P CopyText.cmake: copies a text file with Windows line ends, so
# the shipped licence texts read right in any Windows editor.
file(READ ${FROM} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TO} "${text}")
