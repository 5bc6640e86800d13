1[playlist]
File1=C:\a.mp3
Title1=A
File2=rel\b.mp3
File4=C:\d.mp3
NumberOfEntries=3
