; replaced
