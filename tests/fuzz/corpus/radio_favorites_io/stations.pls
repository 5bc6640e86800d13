1[playlist]
File1=http://a/1
Title1=One
File2=C:\music\x.mp3
File3=HTTPS://a/3
NumberOfEntries=3
