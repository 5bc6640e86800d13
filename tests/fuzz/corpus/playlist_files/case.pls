1[PlayList]
file1=http://host/stream
File2="quoted name.mp3"
