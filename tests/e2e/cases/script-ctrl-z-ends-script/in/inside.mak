#ok.makjunk
x
