[playlist]
NumberOfEntries=1
File1=http://h/one
Title1=x
