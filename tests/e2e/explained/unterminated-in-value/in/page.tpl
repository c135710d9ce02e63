<p>Area: ^area^</p>
